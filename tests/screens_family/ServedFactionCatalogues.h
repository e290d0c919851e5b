#pragma once
// The faction exchange's web catalogues served on 127.0.0.1 to the real web client; shared
// by the screen tests and the whole-app tests.

#include <string>

#include "FamilyFixture.h"
#include "tests/support/ServedWebCatalogues.h"

// The store and inventory catalogues, fetched by the web client, which becomes
// API::shared() while this lives.
class ServedFactionCatalogues : public ServedWebCatalogues {
public:
    explicit ServedFactionCatalogues(const std::string& store = familyfixture::kFactionStore,
                                     const std::string& inventory = familyfixture::kInventory)
        : ServedWebCatalogues("faction-catalogues",
                              {{"client/fractionMenuStore.json", store}, {"client/inventory.json", inventory}})
    {
    }
};
