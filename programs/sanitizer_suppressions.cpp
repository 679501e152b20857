// Under the leak checker of a sanitizer build: fontconfig keeps the fonts
// that a picture looked up in caches that live until the process ends and
// are never freed, which the checker would report as leaks of korvel.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
