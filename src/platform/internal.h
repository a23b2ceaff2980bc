// Marks a header as the platform's own. The program proper reaches the platform only through
// its services headers (console.h, cp437.h, machine.h, trace.h); the platform library and
// the tests, benchmarks and fuzz targets, which work with its internals, define the macro.
#pragma once

#ifndef TONDEL_PLATFORM_INTERNALS
#error "platform-internal header: the program proper uses only the platform's services headers"
#endif
