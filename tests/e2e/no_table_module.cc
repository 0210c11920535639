// A shared library that is not a module: it exports no GetAPITable.
extern "C" __attribute__((visibility("default"))) int NotAModule() { return 1; }
