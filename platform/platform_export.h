// Symbol visibility for the platform interfaces. Every library that
// implements them (the appliance library, the test fake) is built with
// hidden visibility, so each platform entry point is marked here.
#ifndef ORVA_PLATFORM_PLATFORM_EXPORT_H_
#define ORVA_PLATFORM_PLATFORM_EXPORT_H_

#define ORVA_PLATFORM_API __attribute__((visibility("default")))

#endif  // ORVA_PLATFORM_PLATFORM_EXPORT_H_
