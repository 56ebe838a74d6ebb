// Install-time tool: creates a new program database with every table and
// the rows the program needs before its first start. Never overwrites.
#include "app/DatabaseTool.h"

int main(int argc, char** argv) { return runDatabaseTool(argc, argv); }
