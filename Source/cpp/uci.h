// The command loop's dispatcher and the UCI command handlers.
#pragma once

constexpr int COMMAND_LINE_SIZE = 4096;
extern char command_line[COMMAND_LINE_SIZE];

void uci_command(const char* line);
void uci_identify();
void uci_position(const char* text);
void uci_go(const char* text);
void uci_setoption(const char* text);
void run_bench();
