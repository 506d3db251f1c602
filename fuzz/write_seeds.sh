#!/usr/bin/env bash
# Writes the seed corpus (fuzz/corpus/*.bin) in the layout of
# call_stream.h: a few short sessions that reach every routine and the
# edges of the clip window, the write-pixel rule and Tone, points read off
# the screen and mode sets that keep video memory.
set -euo pipefail
cd "$(dirname "$0")/corpus"

byte() { printf "\\x$(printf %02x $(($1 & 255)))"; }
word() { byte "$1"; byte $(($1 >> 8)); }
# machine FLAGS START_MODE MEMORY_KB PORT61
machine() { byte "$1"; byte "$2"; word "$3"; byte "$4"; }
# call ROUTINE_BYTE ARGUMENTS...
call() { byte "$1"; shift; for argument in "$@"; do word "$argument"; done; }

SetMode=0 GetMode=1 GetCursor=2 MemorySize=3 SeedRandom=4 Random=5 Plot=6 ReadDot=7 Tone=8
LongDuration=0xC0  # the input's first such Tone takes its duration whole (call_stream.h)

{
    machine 0 0 640 0x30
    call $GetMode; call $SetMode 4; call $GetMode; call $GetCursor 0; call $MemorySize
    for i in 1 2 3 4 5 6; do call $Random; done
    for i in 0 1 2 3 4 5 6 7; do call $Plot "$i" "$i" $((i % 4)); done
    for i in 0 1 2 3 4; do call $ReadDot "$i" "$i"; done
    call $Tone 523 3; call $Tone 0 2; call $Tone 1046 1
} >demonstration.bin

{
    machine 2 4 256 0
    call $Plot 0 0 3; call $Plot 319 199 2; call $Plot 5 5 0x0102
    call $Plot 7 9 0x83; call $Plot 7 9 0x81; call $Plot 7 9 -1
    call $Plot 320 10 1; call $Plot -1 10 1; call $Plot 10 200 1; call $Plot 10 -1 1
    call $Plot 32767 -32768 3
    call $ReadDot 7 9; call $ReadDot 400 0; call $ReadDot 0 -32768
} >clip_and_xor.bin

{
    machine 1 0 64 0x30
    call $GetMode; call $SetMode 4; call $GetMode; call $GetCursor 0x0100
    call $Plot 1 1 3; call $ReadDot 1 1; call $SetMode 7
} >monochrome.bin

{
    machine 0 0 640 0x33
    call $Tone 10 1; call $Tone -5 1; call $Tone 40000 1; call $Tone 21 1; call $Tone 22 1
    call $Tone 440 0; call $Tone 0 0; call $Tone 0 5
    call $((Tone + LongDuration)) 880 300
} >tones.bin

{
    machine 2 6 1023 0xFC
    call $SetMode 0x0106; call $Plot 0 0 1; call $Plot 319 100 0x81
    call $ReadDot 639 0; call $ReadDot 319 100; call $SetMode 5; call $Plot 2 2 2; call $SetMode 0x84
} >other_modes.bin

{
    machine 0 0 640 0x30
    call $SetMode 3; call $SetMode 0x84; call $GetMode; call $GetCursor 0
    call $ReadDot 320 199; call $ReadDot 321 199; call $ReadDot 0 -1; call $ReadDot 0 -2
    call $ReadDot -1 199; call $ReadDot 0 200; call $ReadDot 32767 -32568
    call $Plot 0 199 3; call $SetMode 0x86; call $GetMode; call $ReadDot 640 199; call $ReadDot -1 0
    call $SetMode 0x87; call $GetMode; call $SetMode 4; call $GetMode; call $ReadDot 320 199
} >off_screen_and_kept_memory.bin

{
    machine 0 0 40000 0x30
    call $SeedRandom 0; call $Random; call $SeedRandom -1; call $Random; call $Random
    call $SeedRandom 12345; call $MemorySize
} >generator.bin
