// Leaks inside system libraries that the process cannot free, kept out of LeakSanitizer's reports
// for every program linked with the platform library (tests, the host, benchmarks). Add a library
// here only for a leak of its own that no caller can avoid.
//
// fontconfig: FcInit keeps a few hundred bytes that only FcFini releases, and FcFini cannot run while
// Cairo still holds matched fonts.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
