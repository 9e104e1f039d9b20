// cpp-httplib comes as Debian's prebuilt library, built without ThreadSanitizer: the synchronisation
// inside it is invisible to the sanitizer, so what it reports from within the library is noise. The
// sanitizer reads this hook at start-up; other builds never call it.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\n"
           "race:libcpp-httplib.so\n";
}
