// The registration sequence of the built-in variables: every owner's rows in
// the fixed order that gives each variable its id.
#pragma once

// Empties the built-in table and registers every built-in variable: the
// instance ones (ids 0 to 84), the global ones (85 to 202), then the
// platform's (203 to 208). A second run gives the same ids again.
void INITIALIZE_Variable_BuiltIn();
