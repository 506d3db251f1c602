// Memory that libraries this project uses keep until the process ends, and
// that LeakSanitizer would otherwise report as this program's leaks: SDL2
// and D-Bus (the live module), and the code bitmap that Unicorn 2.0.1 makes
// for a page written after code on it was translated, and never frees.
// Every executable of the project carries this one list; without the
// sanitizer nothing calls these.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\n"
           "leak:libdbus-1\n"
           "leak:tb_invalidate_phys_page_fast\n";
}

// Standard error stays the program's own.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
