// Cairo's Xlib backend (1.16) now and then keeps one small block of its own per display past the
// display's closing; it does not grow with the frames drawn. LeakSanitizer reads this list by name.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libcairo.so.2\n";
}
