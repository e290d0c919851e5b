#pragma once
// Interface files: view hierarchies described in JSON resources ("<name>.json" in the
// interface folders) and loaded by name, with outlets, outlet collections, actions and
// constraints, in place of the platform's layout files. Format in docs/ui-kit.md.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class Control;

// What receives a file's outlets and actions: the owner given to load, or a top-level
// object of the file.
class OutletTarget {
public:
    virtual ~OutletTarget() = default;
    // A single outlet gets one view; a collection gets all views naming it, in file order.
    // Return false for names the class does not have (logged).
    virtual bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<View>>& views) = 0;
    virtual bool performAction(const std::string& /*selector*/, Control& /*sender*/) { return false; }
};

namespace InterfaceFile {

void addSearchPath(const std::string& directory);
void clearSearchPaths();
// A class that files may name. A factory returning null refuses to be made from a file
// (logged as "init(coder:) has not been implemented" and left out).
using Factory = std::function<std::shared_ptr<View>()>;
void registerClass(const std::string& className, Factory factory);
// Loads the file's top-level objects. Missing or malformed files are logged and give an
// empty list; bad entries are skipped with a log line.
std::vector<std::shared_ptr<View>> load(const std::string& name, OutletTarget* owner = nullptr);
// The same from JSON text (tests).
std::vector<std::shared_ptr<View>> loadFromText(const std::string& text, OutletTarget* owner,
                                                const std::string& nameForLogs = "inline");
bool exists(const std::string& name);

}  // namespace InterfaceFile

}  // namespace ui
