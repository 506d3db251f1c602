// DEMO.COM: the demonstration on the real PC. It ends with exit status 0.
#include "demo/demo.h"

int main() {
    RunDemonstration();
    return 0;
}
