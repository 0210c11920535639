// Basic types shared with the platform's C libraries.
#ifndef ORVA_PLATFORM_ORVA_TYPES_H_
#define ORVA_PLATFORM_ORVA_TYPES_H_

typedef int BOOL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#endif  // ORVA_PLATFORM_ORVA_TYPES_H_
