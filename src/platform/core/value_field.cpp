// Reading and writing bound-call arguments in scene data.
#include "platform/core/value_field.h"

#include "platform/core/scene_object.h"

namespace cm {

// Converts arguments from and to JSON. On reading, the JSON type alone picks the alternative, so 3
// becomes an int and 3.0 a float; on writing, the held alternative picks the JSON form.
void Codec<Value>::Read(Value& out, const Json& v, LoadContext& context) {
  switch (v.type()) {
    case Json::value_t::null:
      out = std::monostate{};
      return;
    case Json::value_t::boolean:
      out = v.get<bool>();
      return;
    case Json::value_t::number_integer:
    // The JSON library keeps signed and unsigned whole numbers as separate types, so both labels
    // are needed to accept them all.
    case Json::value_t::number_unsigned: {
      int i = 0;
      Codec<int>::Read(i, v, context);
      out = i;
      return;
    }
    case Json::value_t::number_float: {
      float f = 0.0f;
      Codec<float>::Read(f, v, context);
      out = f;
      return;
    }
    case Json::value_t::string:
      out = v.get<std::string>();
      return;
    case Json::value_t::object: {
      // Exactly one key is allowed. The check also has to come before v["object"], since indexing
      // a const JSON object requires the key to exist.
      if (v.size() != 1 || !v.contains("object"))
        throw FieldError("expected {\"object\": id} for an object argument");
      Ref<SceneObject> object;
      Codec<Ref<SceneObject>>::Read(object, v["object"], context);
      out = object;
      return;
    }
    default:
      throw FieldError("expected an argument value, got " + JsonTypeName(v));
  }
}

Json Codec<Value>::Write(const Value& v) {
  struct Visitor {
    Json operator()(std::monostate) const { return nullptr; }
    Json operator()(int i) const { return i; }
    Json operator()(float f) const { return f; }
    Json operator()(const std::string& s) const { return s; }
    Json operator()(bool b) const { return b; }
    Json operator()(const Ref<SceneObject>& r) const {
      return Json{{"object", Codec<Ref<SceneObject>>::Write(r)}};
    }
  };
  return std::visit(Visitor{}, v);
}

}  // namespace cm
