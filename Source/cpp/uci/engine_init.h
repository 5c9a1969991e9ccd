#pragma once
void engine_init();
// The constant board, key and piece-square tables (part of engine_init; tools
// and tests that need no threads or options call it alone).
void init_static_tables();
[[noreturn]] void engine_shutdown();
