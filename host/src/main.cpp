/*
 * Program entry point: passes the command-line arguments to run and returns its exit status.
 */
#include "lib/run.hpp"

int main(int argc, char** argv) { return orvane_desktop_lib::run(argc, argv); }
