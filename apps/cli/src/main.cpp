/*
 * Hands the process arguments to the start-up flow and returns its result as the exit status.
 */
#include "run.hpp"

int main(int argc, char **argv) { return ovrin::main_flow(argc, argv); }
