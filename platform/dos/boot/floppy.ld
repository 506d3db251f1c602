/* A bootable 1.44 MB floppy image, one flat file: the boot sector, the
   loader in the sectors behind it, then the program's sectors, which the
   boot sector reads to offset 0 of the program's segment: 256 bytes where
   the loader builds the program segment prefix, then the .COM file as DOS
   would place it, at offset 100h. The firmware loads the boot sector at
   linear 7C00h, and the boot sector and the loader run in segment 07C0h,
   so every offset below is also the code's offset in that segment. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(boot)

SectorBytes = 512;
PrefixBytes = 256;
ComFileLimit = 65280;
FloppyBytes = 1474560;

SECTIONS
{
    . = 0;
    .image : {
        KEEP(*(.boot))
        BootEnd = .;
        *(.text .data .bss)
        . = ALIGN(SectorBytes);
        ProgramArea = .;
        . += PrefixBytes;
        ProgramFile = .;
        KEEP(*(.program))
        ProgramEnd = .;
        . = FloppyBytes;
    } =0

    /DISCARD/ : { *(.comment) *(.note .note.*) }
}

LoaderSectors = (ProgramArea - SectorBytes) / SectorBytes;
ProgramFirstSector = ProgramArea / SectorBytes;
ProgramSectors = (ProgramEnd - ProgramArea + SectorBytes - 1) / SectorBytes;
ProgramBytes = ProgramEnd - ProgramFile;

ASSERT(BootEnd == SectorBytes, "the boot sector must fill exactly one sector")
ASSERT(ProgramBytes > 0, "the program is empty")
ASSERT(ProgramBytes <= ComFileLimit, "the program is too large for a .COM file (65,280 bytes at most)")
ASSERT(ProgramArea + 0x7C00 <= 0x10000, "the loader must end below the program's segment")
