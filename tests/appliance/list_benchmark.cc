// The cost of the provider "list" method over a real settings file of 10
// to 5,000 providers. "list" reads every provider and the settings once
// per provider, so it is linear only while an unchanged file is not
// parsed again for each record.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "appliance/appliance.h"
#include "platform/orva_libc.h"
#include "platform/orva_sms.h"
#include "platform/server_form_handler.h"
#ifdef ORVA_BENCH_MODULE
#include "module/api_handlers.h"
#include "platform/webapi.h"
#endif

namespace {

class BenchRoot {
 public:
  explicit BenchRoot(int providers) {
    char pattern[] = "/tmp/orva-list-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    OrvaPlatformSetRoot(dir_.c_str());
    mkdir((dir_ + "/usr").c_str(), 0755);
    mkdir((dir_ + "/usr/orva").c_str(), 0755);
    mkdir((dir_ + "/usr/orva/etc").c_str(), 0755);
    std::ofstream out(dir_ + "/usr/orva/etc/orvasms.conf");
    out << "[orvasms]\nenabled=1\nmsg_interval=60\nprovider_name=gw1\n"
           "user=OrvaNotification\npasswd=\nphone1_code=33\n"
           "phone1_num=612345678\nphone2_code=\nphone2_num=\n";
    for (int i = 0; i < providers; ++i) {
      out << "\n[gw" << i << "]\nurl=https://sms" << i
          << ".example.com/send?user\\x3Dx&api_id\\x3D" << 1000000 + i
          << "\ntpl=https://sms" << i
          << ".example.com/send?user\\x3D@@USER@@&password\\x3D@@PASS@@"
             "&api_id\\x3D"
          << 1000000 + i
          << "&to\\x3D@@PHONE@@&text\\x3D@@TEXT@@\nsep_char=,\nport=443\n"
             "https=1\n";
    }
    out.close();
    // A stored password, sealed as an administrator's would be: each
    // settings read then opens it.
    ORVA_SMS_CONF* conf = ORVASmsConfGet();
    free(conf->passwd);
    conf->passwd = strdup("gateway-password");
    ORVASmsConfSet(conf);
    ORVASmsConfFree(conf);
  }
  ~BenchRoot() {
    nftw(
        dir_.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) {
          return remove(p);
        },
        16, FTW_DEPTH | FTW_PHYS);
  }

 private:
  std::string dir_;
};

void BM_ProviderList(benchmark::State& state) {
  const int providers = static_cast<int>(state.range(0));
  BenchRoot root(providers);
  for (auto _ : state) {
#ifdef ORVA_BENCH_MODULE
    ORVA::APIRequest request{Json::Value(Json::objectValue)};
    ORVA::APIResponse response;
    ProviderList_v1(&request, &response);
    if (response.state() != ORVA::APIResponse::State::kSuccess ||
        static_cast<int>(response.data()["provider_info"].size()) !=
            providers) {
      state.SkipWithError("list failed");
      break;
    }
    benchmark::DoNotOptimize(response.data());
#else
    // The library calls "list" makes, in its order.
    int fd = -1;
    ServerFormHandler::LockFile("/usr/orva/etc/orvasms.conf", false, &fd);
    OLIBCSzList* list = ORVASmsProviderEnum();
    for (int i = 0; list != nullptr && i < list->count; ++i) {
      ORVA_SMS_PROVIDER* p = ORVASmsProviderGet(list->items[i]);
      ORVA_SMS_CONF* c = ORVASmsConfGet();
      benchmark::DoNotOptimize(p);
      ORVASmsConfFree(c);
      ORVASmsProviderFree(p);
    }
    OLIBCSzListFree(list);
    ServerFormHandler::UnlockFile(fd);
#endif
  }
  state.SetComplexityN(providers);
}

BENCHMARK(BM_ProviderList)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
