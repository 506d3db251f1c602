/* A floppy that boots a DOS .COM program on a PC without DOS: the boot
   sector, the loader with as much of DOS as a program of the machine
   services uses, and the program itself. Assembled and linked in one step,
   with the program's file named by PROGRAM_FILE:

     g++ -m32 -nostdlib -no-pie -x assembler-with-cpp \
         -DPROGRAM_FILE='"NAME.COM"' -Wl,-T,floppy.ld floppy.S -o NAME.IMG

   Memory while the program runs: the interrupt vectors and the firmware's
   data below 0500h as the firmware keeps them, but for vectors 20h and 21h;
   the loader's stack below 7C00h; the boot sector and the loader from 7C00h
   (segment 07C0h); the program's segment at 1000h, as a .COM's under DOS. */

    .equ LoaderSegment, 0x07C0
    .equ LoaderBase, 0x7C00             /* linear address of offset 0 of LoaderSegment */
    .equ LoaderStackTop, 0x7C00         /* in segment 0, growing down towards 0500h */
    .equ ProgramSegment, 0x1000
    .equ ComEntry, 0x100

    .code16
#include "boot_sector.S"
#include "loader.S"
#include "serial.S"
#include "console.S"
#include "dos_calls.S"
#include "silence.S"

    .section .program, "a"
    .incbin PROGRAM_FILE
