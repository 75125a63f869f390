#pragma once

#include "product_version.h"
#include "text/translation.h"

// What the About box says about the product.
constexpr const char* PRODUCT_VERSION = TARVIN_VERSION;
constexpr const char* PRODUCT_DESCRIPTION =
    N_("This program updates the firmware on the Tarvin line of Orvane synthesizers");
constexpr const char* PRODUCT_COPYRIGHT = TARVIN_COPYRIGHT;
constexpr const char* PRODUCT_DEVELOPERS[2] = {N_("Lead developer"), N_("Firmware engineer")};
