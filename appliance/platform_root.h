// The directory under which every fixed platform path lives, set once by
// the host (OrvaPlatformSetRoot in appliance.h; "/" by default).
#ifndef ORVA_APPLIANCE_PLATFORM_ROOT_H_
#define ORVA_APPLIANCE_PLATFORM_ROOT_H_

#include <string>

#include "appliance/status.h"

namespace orva {

// The platform paths the module and the host use.
inline constexpr char kSettingsPath[] = "/usr/orva/etc/orvasms.conf";
inline constexpr char kSysInfoPath[] = "/etc/orvainfo.conf";

// Maps an absolute platform path under the root into *mapped. Fails with
// EINVAL for a null, relative or ".."-holding path.
Status MapPath(const char* path, std::string* mapped);

// The mapped settings file, and the files kept beside it.
std::string SettingsFile();
std::string SettingsKeyFile();  // the password key, see secret_box.h
std::string LockFileFor(const std::string& mapped_path);

// Removes temporary files left by a crashed writer beside the settings and
// system-information files. Runs once per root, on first use of the root;
// cheap to call again.
void CleanUpOnce();

}  // namespace orva

#endif  // ORVA_APPLIANCE_PLATFORM_ROOT_H_
