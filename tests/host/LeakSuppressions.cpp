// Cairo's Xlib backend (1.16) now and then keeps one small block of its own per display past the
// display's closing; it does not grow with the frames drawn. fontconfig keeps what FcInit made (the
// platform library's list says why); this list replaces that one in the host tests, so it repeats it.
// LeakSanitizer reads this list by name.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libcairo.so.2\nleak:libfontconfig.so\n";
}
