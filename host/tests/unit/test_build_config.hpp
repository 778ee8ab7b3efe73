#pragma once

// The build configuration the unit tests run the host's pieces with: a
// product with no update endpoint.

#include "lib/config/build_config.hpp"

namespace orvane_desktop_lib::test {

inline const config::BuildConfig kBuildConfig{
    .product_name = "Velmora Time",
    .version = "1.0.0",
    .app_id = "com.velmora.time",
    .service_base_url = "https://api.velmora.example/v1",
    .web_origin = "https://app.velmora.example",
    .dev_web_origin = "https://dev.velmora.example",
    .dev_web_host = "dev-api.velmora.example",
    .update_endpoint = "",
    .update_public_key = "",
};

}  // namespace orvane_desktop_lib::test
