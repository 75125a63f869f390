#pragma once

// The emulated instrument's input port unless told otherwise; the tests find it by it.
inline constexpr char kInstrumentPortName[] = "Tarvin Bootloader (emulated)";
