#pragma once

// The program's version text, shown by the program and in reports.
#define VELMORA_VERSION_TEXT "0.1.0"
