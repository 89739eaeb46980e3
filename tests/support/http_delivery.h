// Driving HTTP requests in tests: pump the client until a condition holds
// (however long a loaded machine takes), and deliver what the asynchronous
// pass would, reading each map while its event would run. The pass itself (events on instances, the
// restart rules) has its own tests; these helpers look at the maps.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// One delivered map: its string values and its numbers.
struct DeliveredMap {
    int subtype = 0;
    std::map<std::string, std::string> text;
    std::map<std::string, double> num;
    // The map "response_headers" names, read while the event lasts.
    std::map<std::string, std::string> headers;
    std::string Text(const std::string& key) const;
    double Num(const std::string& key) const; // -999 when absent
};

// The map at `index` read as it stands (subtype left 0).
DeliveredMap ReadDeliveredMap(int index);

// Delivers every completed entry of the request list (result callback, map
// read, map destroyed, clean-up, entry deleted) and reports the progress of
// entries receiving, in list order.
std::vector<DeliveredMap> DeliverRequests();
// Pumps the HTTP client, waiting up to 10 ms for the network between tries,
// until `done` holds (false only when the test hangs: wait_event.h).
bool PumpUntil(const std::function<bool()>& done);
// True when the entry with that id is complete (false when it is gone).
bool RequestCompleted(int id);
