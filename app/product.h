#pragma once

#include "product_version.h"

// What the About box says about the product.
constexpr const char* PRODUCT_VERSION = TARVIN_VERSION;
constexpr const char* PRODUCT_DESCRIPTION =
    "This program updates the firmware on the Tarvin line of Orvane synthesizers";
constexpr const char* PRODUCT_COPYRIGHT = TARVIN_COPYRIGHT;
constexpr const char* PRODUCT_DEVELOPERS[2] = {"Lead developer", "Firmware engineer"};
