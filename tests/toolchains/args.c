/* A DOS program made by another toolchain: Debian's bcc with its own C
   run time (libdos), whose start-up asks DOS for its version, shrinks its
   memory and asks whether standard output is a device before main. */
#include <stdio.h>
#include <stdlib.h>

int main(argc, argv) int argc; char **argv; {
    int i;
    char *block;
    printf("%d words\n", argc - 1);
    for (i = 1; i < argc; i++) printf("[%s]\n", argv[i]);
    block = malloc(20000);
    printf("malloc %s\n", block ? "gave a block" : "failed");
    return argc == 3 ? 42 : 1;
}
