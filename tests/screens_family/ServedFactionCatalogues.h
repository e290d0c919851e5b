#pragma once
// The faction screens' web catalogues (the exchange's store and inventory, the documents,
// the tasks) served on 127.0.0.1 to the real web client; shared by the screen tests and
// the whole-app tests.

#include <string>

#include "FamilyFixture.h"
#include "tests/support/ServedWebCatalogues.h"

// The catalogues, fetched by the web client, which becomes API::shared() while this lives;
// an empty text leaves its file out.
class ServedFactionCatalogues : public ServedWebCatalogues {
public:
    explicit ServedFactionCatalogues(const std::string& store = familyfixture::kFactionStore,
                                     const std::string& inventory = familyfixture::kInventory,
                                     const std::string& documents = familyfixture::kFactionDocuments,
                                     const std::string& tasks = familyfixture::kFactionTasks)
        : ServedWebCatalogues("faction-catalogues", {{"client/fractionMenuStore.json", store},
                                                     {"client/inventory.json", inventory},
                                                     {"client/fractionMenuDocuments.json", documents},
                                                     {"client/fractionTask.json", tasks}})
    {
    }
};
