// The orva-webapi program: start, serve, stop on SIGINT or SIGTERM.
#ifndef ORVA_SERVER_HOST_MAIN_H_
#define ORVA_SERVER_HOST_MAIN_H_

namespace orva {

// Runs the host; returns the process exit code.
int HostMain(int argc, char** argv);

}  // namespace orva

#endif  // ORVA_SERVER_HOST_MAIN_H_
