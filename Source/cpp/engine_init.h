/*
 * Declares a start-up call and a shutdown call that never returns.
 */
#pragma once
void engine_init();
[[noreturn]] void engine_shutdown();
