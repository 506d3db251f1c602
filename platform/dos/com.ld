/* A DOS .COM: one flat image loaded at offset 100h of its segment, entry
   first. The file holds code, constants and initialised data; .bss follows
   it in memory and the start-up zeroes it. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(ComStart)
/* The start-up calls main from assembly, out of the optimiser's sight. */
EXTERN(main)

/* The most DOS loads as a .COM, room for the stack below FFFEh, and the
   program's own size budget (--defsym=ComSizeBudget=<bytes>), if any. */
ComFileLimit = 65279;
StackReserve = 1024;
ComSizeBudget = DEFINED(ComSizeBudget) ? ComSizeBudget : ComFileLimit;

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    __com_end = .;
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
    __bss_size = __bss_end - __bss_start;

    /* Static constructors would never run: the start-up calls none. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported: initialise state at build time")

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ComSize = __com_end - 0x100;
ASSERT(ComSize <= ComFileLimit, "the program is too large for a .COM file")
ASSERT(ComSize <= ComSizeBudget, "the program is larger than its size budget")
ASSERT(__bss_end <= 0x10000 - StackReserve, "no room left for the stack")
