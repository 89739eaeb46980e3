// A module's stand-ins as the probe "stand_in_defined_twice" sees them: a
// stand-in file of a fake module, answering a call the way a stand-in does,
// so the probe needs no real stand-in to survive in src/.
void ProbeModule_Tick() {}
