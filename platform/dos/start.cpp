// The .COM start-up. DOS enters at offset 100h with CS = DS = ES = SS and SP
// near FFFEh; the rest is up to the program.
//
// g++'s 16-bit code addresses the stack through ESP, so its upper half is
// cleared before any C++ code runs. DOS does not clear the memory past the
// end of the file, so .bss is zeroed here (the linker script gives its start
// and size). There are no static constructors to run: all state is
// constant-initialised at build time. main's result becomes the exit status
// through the terminate service, int 21h function 4Ch.
// File-level assembly in a section of its own, which the linker script puts
// first (two bytes smaller than the same code as a naked function).
asm(".pushsection .start, \"ax\"\n"
    ".globl ComStart\n"
    "ComStart:\n\t"
    "movzwl %sp, %esp\n\t"
    "cld\n\t"
    "mov $__bss_start, %di\n\t"
    "mov $__bss_size, %cx\n\t"
    "xor %ax, %ax\n\t"
    "rep stosb\n\t"
    "call main\n\t"
    "mov $0x4c, %ah\n\t"
    "int $0x21\n"
    ".popsection");
