#pragma once

// What the About box says about the product.
constexpr const char* PRODUCT_VERSION = "1.0 RC 2";
constexpr const char* PRODUCT_DESCRIPTION =
    "This program updates the firmware on the Tarvin line of Orvane synthesizers";
constexpr const char* PRODUCT_COPYRIGHT = "(C) 2026 Orvane Instruments";
constexpr const char* PRODUCT_DEVELOPERS[2] = {"Lead developer", "Firmware engineer"};
