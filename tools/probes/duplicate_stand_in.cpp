// A real definition landing beside its stand-in: this file defines the
// function the probe's fake stand-ins (probe_stand_ins.cpp) also define.
// Built into one library with them, the duplicate check must refuse it; the
// test "stand_in_defined_twice" builds it and expects exactly that.
void ProbeModule_Tick() {}
