#include "host/scripts/viewer_recorder.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <numerion/xo.h>

namespace host {
namespace {

Json toJson(const nyArray* value);

Json propertiesOf(const XOInterface& object) {
  Json properties = Json::object();
  for (const XOPropInfo* property : object.getClass().properties()) {
    properties[property->name] = toJson(object.get(property->name).get());
  }
  return properties;
}

/// Structs and registry objects become objects; matrices become flat lists, column by column.
Json toJson(const nyArray* value) {
  if (nyIsChar(value)) {
    return nyArrayToString(value);
  }
  if (nyIsStruct(value)) {
    Json fields = Json::object();
    for (const std::string& name : nyGetFieldNames(value)) {
      fields[name] = toJson(nyGetField(value, 0, name));
    }
    return fields;
  }
  const auto numbers = nyGetDoubles(value);
  if (numbers.size() == 1) {
    return numbers.front();
  }
  Json list = Json::array_t(numbers.begin(), numbers.end());
  for (const XORef& object : nyGetObjects(value)) {
    list.push_back(propertiesOf(*object));
  }
  return list;
}

}  // namespace

NyPtr ViewerRecorder::receive(const std::string& command, const nyArray* data, double time) {
  if (const nyArray* bodies = nyGetField(data, 0, "Body")) {
    receiveBodies(command, bodies);
    return nullptr;
  }

  Json line{{"command", command}};
  NyPtr result;
  if (command == "openwindow") {
    result = nyDuplicateArray(data);
  } else if (command == "deleteall") {
    bodies_.clear();
  } else if (command == "animationsetup") {
    result = nyCreateDoubleMatrix(bodies_.size(), 1);
    std::ranges::transform(bodies_, nyGetPr(result.get()), &Body::handle);
  } else if (nyIsStruct(data)) {
    line.update(toJson(data));
  } else if (data != nullptr && sink_) {
    line["time"] = time;
    line["Bodies"] = placements(data);
  }
  write(line);
  return result;
}

/// Each body gets a line of its own.
void ViewerRecorder::receiveBodies(const std::string& command, const nyArray* bodies) {
  for (const XORef& body : nyGetObjects(bodies)) {
    const double handle = nyGetScalar(body->get("Handle").get());
    if (command == "addblock") {
      bodies_.push_back({handle, nyArrayToString(body->get("Name").get())});
    } else if (command == "deleteblock") {
      std::erase_if(bodies_, [&](const Body& shown) { return shown.handle == handle; });
    }
    write({{"command", command}, {"Body", propertiesOf(*body)}});
  }
}

Json ViewerRecorder::placements(const nyArray* records) const {
  const auto objects = nyGetObjects(records);
  Json list = Json::array();
  for (std::size_t i = 0; i < std::min(objects.size(), bodies_.size()); ++i) {
    Json placement{{"Name", bodies_[i].name}, {"Handle", bodies_[i].handle}};
    placement.update(propertiesOf(*objects[i]));
    list.push_back(std::move(placement));
  }
  return list;
}

void ViewerRecorder::write(const Json& line) const {
  if (sink_) {
    sink_(jsonLine(line));
  }
}

}  // namespace host
