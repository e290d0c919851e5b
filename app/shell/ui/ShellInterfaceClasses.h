#pragma once
// Registers the shell's kit classes with the interface-file loader (once, at start and
// in tests): those that can be built from a file, and those that refuse to.

void RegisterShellInterfaceClasses();
