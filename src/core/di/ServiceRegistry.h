#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

namespace zentrova {

// Lazily created single instances, one per lookup type, for the life of the process.
// A factory takes its collaborators from the registry when it first runs.
class ServiceRegistry {
public:
    static ServiceRegistry& instance();

    template <typename T>
    void registerLazySingleton(std::function<std::shared_ptr<T>(ServiceRegistry&)> factory) {
        const std::type_index type(typeid(T));
        if (_entries.count(type)) throw std::logic_error(std::string("registrado dos veces: ") + type.name());
        _order.push_back(type);
        _entries[type].factory = [factory = std::move(factory)](ServiceRegistry& r) -> std::shared_ptr<void> {
            return std::static_pointer_cast<void>(factory(r));
        };
    }

    template <typename T>
    T& get() {
        auto it = _entries.find(std::type_index(typeid(T)));
        if (it == _entries.end()) throw std::logic_error(std::string("no registrado: ") + typeid(T).name());
        if (!it->second.instance) it->second.instance = it->second.factory(*this);
        return *static_cast<T*>(it->second.instance.get());
    }

    template <typename T>
    bool isCreated() const {
        auto it = _entries.find(std::type_index(typeid(T)));
        return it != _entries.end() && it->second.instance != nullptr;
    }

    template <typename T>
    bool isRegistered() const {
        return _entries.count(std::type_index(typeid(T))) != 0;
    }

    // Drops every instance, newest registration first, then every entry.
    void reset();

private:
    struct Entry {
        std::function<std::shared_ptr<void>(ServiceRegistry&)> factory;
        std::shared_ptr<void> instance;
    };
    std::map<std::type_index, Entry> _entries;
    std::vector<std::type_index> _order;
};

// Registers the system's services, repositories and state machines in their order.
void registerZentrovaServices(ServiceRegistry& registry);

}  // namespace zentrova
