/*
 * Turns a stage playback into digest lines and, when the playback leaves its recording, names
 * which pool objects differ. AfterFrame runs after each stage step: it hashes that frame's state
 * line, with each pool given only as its live count, into a window. Every kCheckEvery frames,
 * Check writes a full line carrying the window's hash and a sketch of every pool. A sketch hashes
 * the fields MakeFields lists for that pool and adds sums modulo a prime, weighted by slot and by
 * kind, so NamePoolDifference can parse a recorded value back and solve for the one slot or kind
 * that changed. With calls on, each kit call made during a frame is hashed into that frame's line.
 * End adds a last check and an end line, and SplitLine turns a line back into name and value
 * pairs.
 */
#include "golden/play_digest.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "enemies/bosses/boss.h"
#include "enemies/enemy.h"
#include "frame/game_status.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "stage/back_objects.h"
#include "stage/eshot.h"
#include "stage/information.h"
#include "stage/item.h"
#include "stage/laser.h"
#include "stage/my_bomb.h"
#include "stage/my_ship.h"
#include "stage/my_shot.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/stage_script.h"

namespace golden {

// Folds the bytes in one at a time, XOR then multiply, so a change to any byte or to their order
// changes the state.
void Hash::Bytes(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h_ ^= bytes[i];
    h_ *= 1099511628211ull;
  }
}

// The length goes in first, so the texts "ab" then "c" hash differently from "a" then "bc".
void Hash::Text(const std::string& text) {
  Int(static_cast<std::int64_t>(text.size()));
  Bytes(text.data(), text.size());
}

// Xor-shift and multiply rounds that spread every bit of the state into the low bits. The sketch
// needs this because it keeps only a remainder modulo the prime, or only the low byte.
std::uint64_t Hash::Mixed() const {
  std::uint64_t h = h_;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

// Uses the unmixed state. It folds the two 32-bit halves together with XOR and prints them as
// eight lowercase hex digits, which is the width ParseValue requires.
std::string Hash::Hex() const {
  char out[9];
  std::snprintf(out, sizeof out, "%08x", static_cast<unsigned>((h_ ^ (h_ >> 32)) & 0xFFFFFFFFu));
  return out;
}

// A negative handle is kept whole. A non-negative one keeps only its low 16 bits, so 0x30005 and
// 0x10005 both give 5 and bits above them never reach a digest.
std::int64_t Slot(std::int32_t handle) { return handle < 0 ? handle : handle & 0xFFFF; }

namespace {

// Shortest text that reads back as the same float.
std::string F(float value) {
  // %.9g gives nine significant digits, enough to tell any two distinct floats apart.
  char out[32];
  std::snprintf(out, sizeof out, "%.9g", static_cast<double>(value));
  return out;
}

std::string I(std::int64_t value) { return std::to_string(value); }

using Value = std::variant<std::int64_t, float>;

// One field of a pool's objects as the digest reads it.
struct Field {
  // Heads the field's column in the field bytes, and is printed when that byte differs.
  const char* name;
  // Takes the object as its base Task; each reader casts it to the one class its pool holds.
  Value (*read)(const Task&);
  // KindNumber reads only the first field with this flag set. KindOf prints every flagged field.
  bool kind = false;  // tells what sort of object it is
};

// Splits a pointer-to-member type into its class and member type, so that Read can cast to the
// class and pick the kind of Value.
template <class>
struct MemberOf;
template <class T, class M>
struct MemberOf<M T::*> {
  using Class = T;
  using Type = M;
};

// Floating members are returned as floats. Every other member type (integer, bool, enum) widens to
// int64, so that integer fields all hash as eight bytes whatever their declared width.
template <auto member>
Value Read(const Task& task) {
  using Of = MemberOf<decltype(member)>;
  const auto& value = static_cast<const typename Of::Class&>(task).*member;
  if constexpr (std::is_floating_point_v<typename Of::Type>) {
    return value;
  } else {
    return static_cast<std::int64_t>(value);
  }
}

// One instantiation of Read per member, so a Field holds just a plain function pointer and no
// captured state.
template <auto member>
constexpr Field Of(const char* name, bool kind = false) {
  return {name, &Read<member>, kind};
}

// A pointer to member cannot address one element of an array, so each corner gets its own reader.
template <int corner>
Value CornerX(const Task& task) {
  return static_cast<const Laser&>(task).cornerX[corner];
}
template <int corner>
Value CornerY(const Task& task) {
  return static_cast<const Laser&>(task).cornerY[corner];
}

// Where a moving object is and how old.
std::vector<Field> Moving(std::initializer_list<Field> rest) {
  // The five Character fields always come first and the pool's own fields follow in the given
  // order. That order fixes both the ordered hash and the column of each field byte, so reordering
  // or inserting a field changes every recorded value of that pool.
  std::vector<Field> fields = {Of<&Character::x>("x"), Of<&Character::y>("y"), Of<&Character::vx>("vx"),
                               Of<&Character::vy>("vy"), Of<&Character::age>("age")};
  fields.insert(fields.end(), rest);
  return fields;
}

// What each pool's objects are: where they are, how old, and the fields that
// decide what they do next.
std::vector<Field> MakeFields(PoolId pool) {
  // A pool missing from this switch falls through to an empty list. Its objects then add nothing
  // to the hashes except their slot, and nothing to the field bytes.
  switch (pool) {
    case PoolId::MyShip:
      return Moving({Of<&MyShip::state>("state", true), Of<&MyShip::stateTimer>("stateTimer"),
                     Of<&MyShip::cooldown>("cooldown"), Of<&MyShip::holdFrames>("holdFrames"),
                     Of<&MyShip::rePressWindow>("rePressWindow"), Of<&MyShip::speedFactor>("speedFactor")});
    case PoolId::MyShot:
      return Moving({Of<&MyShot::kind>("kind", true), Of<&MyShot::param>("param")});
    case PoolId::MyBomb:
      return {Of<&MyBomb::x>("x"), Of<&MyBomb::y>("y"), Of<&MyBomb::type>("type", true), Of<&MyBomb::age>("age"),
              Of<&MyBomb::duration>("duration")};
    case PoolId::Enemy:
      return Moving({Of<&Enemy::kind>("kind", true), Of<&Enemy::hp>("hp"), Of<&Enemy::spare1>("spare1"),
                     Of<&Enemy::spare2>("spare2")});
    case PoolId::EShot:
      return Moving({Of<&EShot::pattern>("pattern", true), Of<&EShot::graphic>("graphic", true),
                     Of<&EShot::f0>("f0"), Of<&EShot::f1>("f1"), Of<&EShot::f2>("f2"),
                     {"i0",
                      [](const Task& t) -> Value {
                        const auto& s = static_cast<const EShot&>(t);
                        // Slot strips the handle down to its low 16 bits, as for call handles.
                        return s.pattern == 32 ? Slot(s.i0) : s.i0;  // a sound handle there
                      }},
                     Of<&EShot::i1>("i1"), Of<&EShot::i2>("i2"), Of<&EShot::grazed>("grazed")});
    case PoolId::Laser:
      return {Of<&Laser::kind>("kind", true), Of<&Laser::age>("age"),
              {"cornerX0", &CornerX<0>}, {"cornerY0", &CornerY<0>}, {"cornerX1", &CornerX<1>},
              {"cornerY1", &CornerY<1>}, {"cornerX2", &CornerX<2>}, {"cornerY2", &CornerY<2>},
              {"cornerX3", &CornerX<3>}, {"cornerY3", &CornerY<3>},
              Of<&Laser::cancel>("cancel"), Of<&Laser::reflectLength>("reflectLength")};
    case PoolId::StageLoader:
      return {Of<&StageLoader::kind>("kind", true), Of<&StageLoader::frame>("frame"), Of<&StageLoader::id>("id"),
              Of<&StageLoader::x>("x"), Of<&StageLoader::y>("y"), Of<&StageLoader::param>("param"),
              Of<&StageLoader::filter>("filter")};
    case PoolId::Information:
      return {Of<&Information::kind>("kind", true), Of<&Information::param>("param"), Of<&Information::age>("age")};
    case PoolId::Particle:
      return Moving({Of<&Particle::kind>("kind", true), Of<&Particle::p1>("p1")});
    case PoolId::Item:
      return Moving({Of<&Item::kind>("kind", true), Of<&Item::attracted>("attracted")});
    case PoolId::BackObject:
      // The model is also a handle, so it too is reduced by Slot.
      return {{"model", [](const Task& t) -> Value { return Slot(static_cast<const BackObject&>(t).model); }, true},
              Of<&BackObject::z>("z"), Of<&BackObject::set>("set", true)};
    case PoolId::BackParticle:
      return {Of<&BackParticle::kind>("kind", true), Of<&BackParticle::counter>("counter"),
              Of<&BackParticle::x>("x"), Of<&BackParticle::y>("y"), Of<&BackParticle::z>("z")};
    case PoolId::Boss:
      return Moving({Of<&Boss::kind>("kind", true), Of<&Boss::phase>("phase"), Of<&Boss::hp>("hp"),
                     Of<&Boss::maxHp>("maxHp"), Of<&Boss::phaseTimer>("phaseTimer"),
                     Of<&Boss::timeLimit>("timeLimit"), Of<&Boss::spellId>("spellId"),
                     Of<&Boss::attackCounter>("attackCounter"), Of<&Boss::moveTime>("moveTime"),
                     Of<&Boss::waypointIndex>("waypointIndex"), Of<&Boss::intangible>("intangible"),
                     Of<&Boss::noDamage>("noDamage")});
    case PoolId::HitBox:
      return Moving({Of<&HitBox::kind>("kind", true), Of<&HitBox::hp>("hp")});
  }
  return {};
}

const std::vector<Field>& FieldsOf(PoolId pool) {
  // Built once on first use, one list per pool, indexed by the pool's id. This relies on every id
  // in kPoolTable being below kPoolCount.
  static const std::array<std::vector<Field>, kPoolCount> fields = [] {
    std::array<std::vector<Field>, kPoolCount> all;
    for (const PoolSpec& spec : kPoolTable) all[static_cast<std::size_t>(spec.id)] = MakeFields(spec.id);
    return all;
  }();
  return fields[static_cast<std::size_t>(pool)];
}

// A field's value as the pool's hash has always taken it: integers as eight
// bytes, floats by their bits.
void Take(Hash* h, const Value& value) {
  // An integer goes through Int and a float through Float. The recorded digests depend on this
  // split, so a member that changes between int and float changes its pool's values.
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    h->Int(*i);
  } else {
    h->Float(std::get<float>(value));
  }
}

// Readable text of a value, used only when naming a kind, never hashed.
std::string Text(const Value& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return I(*i);
  return F(std::get<float>(value));
}

// Field names of the pools, in the order of the scene's pool table.
constexpr const char* kPoolNames[kPoolCount] = {
    "myship", "myshot", "mybomb", "enemy", "eshot", "laser", "loader",
    "notice", "particle", "item", "backobj", "backpart", "bosses", "hitbox"};

// Beside a pool's hash, a check line keeps what finds the object that
// differs without keeping each object: with h the hash of the object in slot
// s and k a number for its kind, the sums of h, (s+1)h, (s+1)^2 h, kh and
// k^2 h modulo a prime. When one slot differs, the second difference over
// the first is s+1 and the third agrees; when all that differ are of one
// kind, the fourth over the first is its k and the fifth agrees. And per
// field one byte, a sum over the objects, for which fields differ.
constexpr std::uint32_t kPrime = 4093;  // three hex digits
// The five weights in SketchOf are 1, slot+1, (slot+1)², kind and kind², each taken modulo the
// prime.
constexpr std::size_t kSums = 5;
// slot+1 runs from 1 to the capacity. Below the prime, that is never 0 and never equal for two
// slots, so the quotient in SharedNumber maps back to exactly one slot.
static_assert(std::all_of(kPoolTable.begin(), kPoolTable.end(),
                          [](const PoolSpec& spec) { return spec.capacity < static_cast<int>(kPrime); }),
              "a slot must have its own number modulo the prime");

// A pool's summary. An absent or empty pool leaves count 0, the hash empty and all sums and field
// bytes at zero.
struct Sketch {
  int count = 0;
  // This hash covers values only, not slots, in the order the list holds them. It alone changes
  // when the same objects move to another list position.
  std::string hash;  // the live objects in list order
  std::array<std::uint32_t, kSums> sums{};
  // One byte per field: the sum modulo 256 of that field's mixed hash over every object.
  std::vector<std::uint8_t> fields;
};

// Same 16-bit mask as Slot, applied to the handle the pool gives for the object.
int SlotOf(const TaskPool& pool, const Task& task) { return static_cast<int>(pool.HandleOf(&task) & 0xFFFFu); }

// The kind's number, from 1: what its first kind field holds.
std::uint64_t KindNumber(PoolId id, const Task& task) {
  for (const Field& f : FieldsOf(id)) {
    if (!f.kind) continue;
    const Value value = f.read(task);
    const auto* i = std::get_if<std::int64_t>(&value);
    const std::int64_t v = i ? *i : 0;
    constexpr std::int64_t kSpan = kPrime - 1;
    return static_cast<std::uint64_t>((v % kSpan + kSpan) % kSpan) + 1;
  }
  return 1;
}

Sketch SketchOf(PoolId id, const TaskPool* pool) {
  const std::vector<Field>& fields = FieldsOf(id);
  Sketch k;
  k.fields.assign(fields.size(), 0);
  if (!pool || pool->LiveCount() == 0) return k;
  k.count = pool->LiveCount();
  Hash ordered;
  // Walks the live objects in list order. Each object hash starts from its slot, so the same
  // values in another slot give a different h.
  for (const Task* t = pool->First(); t; t = pool->Next(t)) {
    const int slot = SlotOf(*pool, *t);
    Hash object;
    object.Int(slot);
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const Value value = fields[f].read(*t);
      Take(&ordered, value);
      Take(&object, value);
      // A per-field hash that also includes the slot, so one field changing in one object shifts
      // only that field's byte. Unless the byte sums collide, FieldNames can then name it.
      Hash field;
      field.Int(slot);
      Take(&field, value);
      k.fields[f] = static_cast<std::uint8_t>(k.fields[f] + field.Mixed());
    }
    // A worked case: the object in slot 4 changes its h from 100 to 130. The first sum moves by
    // 30, the second by 5·30 = 150 and the third by 25·30 = 750. Then 150/30 = 5 = slot+1 and 750
    // = 5·150, which SharedNumber checks.
    const std::uint64_t h = object.Mixed() % kPrime;
    const std::uint64_t x = static_cast<std::uint64_t>(slot) + 1;
    const std::uint64_t kind = KindNumber(id, *t);
    const std::uint64_t weights[kSums] = {1, x, x * x % kPrime, kind, kind * kind % kPrime};
    for (std::size_t i = 0; i < kSums; ++i)
      k.sums[i] = static_cast<std::uint32_t>((k.sums[i] + weights[i] * h) % kPrime);
  }
  k.hash = ordered.Hex();
  return k;
}

// Zero-padded lowercase hex of the given width. A sum below 4093 always fits three digits.
std::string Hex(std::uint32_t value, int digits) {
  char out[16];
  std::snprintf(out, sizeof out, "%0*x", digits, static_cast<unsigned>(value));
  return out;
}

// "count", or "count/hash/sums/field bytes" while the pool holds objects.
std::string ValueOf(const Sketch& k) {
  std::string value = I(k.count);
  if (k.count == 0) return value;
  value.append("/").append(k.hash).append("/");
  for (std::uint32_t sum : k.sums) value += Hex(sum, 3);
  value += "/";
  for (std::uint8_t f : k.fields) value += Hex(f, 2);
  return value;
}

// Accepts only lowercase digits, since %x writes lowercase. It also returns nullopt when the span
// runs past the end of the text.
std::optional<std::uint32_t> ReadHex(const std::string& text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    const char c = text[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return value;
}

// A pool's value as a check line gives it; nullopt when it is not one.
std::optional<Sketch> ParseValue(PoolId id, const std::string& value) {
  // Read writes "-" for a pool the scene lacks. It parses as an empty sketch, so it compares like
  // a pool with no objects.
  Sketch k;
  k.fields.assign(FieldsOf(id).size(), 0);
  if (value == "-") return k;  // no pool
  std::vector<std::string> parts;
  for (std::size_t at = 0;;) {
    const std::size_t slash = value.find('/', at);
    parts.push_back(value.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  const std::string& count = parts[0];
  // At most six digits, so stoi cannot overflow or throw here.
  if (count.empty() || count.size() > 6 || count.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  k.count = std::stoi(count);
  if (k.count == 0) return parts.size() == 1 ? std::optional(k) : std::nullopt;
  // The part lengths must match this build's field count. A line recorded with another field list
  // therefore fails here, and is not misread as some other difference.
  if (parts.size() != 4 || parts[1].size() != 8 || !ReadHex(parts[1], 0, 8) ||
      parts[2].size() != 3 * kSums || parts[3].size() != 2 * k.fields.size())
    return std::nullopt;
  k.hash = parts[1];
  for (std::size_t i = 0; i < kSums; ++i) {
    const auto sum = ReadHex(parts[2], 3 * i, 3);
    // A recorded sum that is not below the prime could never be written by this build.
    if (!sum || *sum >= kPrime) return std::nullopt;
    k.sums[i] = *sum;
  }
  for (std::size_t f = 0; f < k.fields.size(); ++f) {
    const auto byte = ReadHex(parts[3], 2 * f, 2);
    if (!byte) return std::nullopt;
    k.fields[f] = static_cast<std::uint8_t>(*byte);
  }
  return k;
}

// Square-and-multiply modulo kPrime. With exponent kPrime−2 it yields the inverse of a nonzero
// base, since kPrime is prime.
std::uint64_t PowMod(std::uint64_t base, std::uint64_t exponent) {
  std::uint64_t result = 1;
  for (base %= kPrime; exponent > 0; exponent >>= 1, base = base * base % kPrime)
    if (exponent & 1) result = result * base % kPrime;
  return result;
}

// The number (a slot's from `first`, a kind's from `first` + 2) that every
// difference the sums show shares; nullopt when they show none or it is not
// one number.
std::optional<std::uint64_t> SharedNumber(const Sketch& recorded, const Sketch& played, std::size_t first) {
  // The played value minus the recorded one, modulo the prime. Adding kPrime first keeps the
  // unsigned subtraction from wrapping.
  const auto d = [&](std::size_t i) -> std::uint64_t { return (played.sums[i] + kPrime - recorded.sums[i]) % kPrime; };
  // No change in the unweighted sum means no difference can be located. Several changes that
  // cancel modulo the prime also land here.
  if (d(0) == 0) return std::nullopt;
  // Divides the weighted difference by the plain one. When a single slot or kind accounts for
  // every change, this leaves its number: slot+1 when first is 1, the kind number when first is 3.
  const std::uint64_t x = d(first) * PowMod(d(0), kPrime - 2) % kPrime;
  // Only one number can pass the square check. In the slot-4 example, x = 5 and d(2) = 750 =
  // 5·150.
  if (x == 0 || d(first + 1) != x * d(first) % kPrime) return std::nullopt;
  return x;
}

// Lists, in field order, every field whose byte differs. Two changes whose byte sums coincide
// leave that field unnamed.
std::string FieldNames(PoolId id, const Sketch& recorded, const Sketch& played) {
  const std::vector<Field>& fields = FieldsOf(id);
  std::string names;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (recorded.fields[f] == played.fields[f]) continue;
    names.append(names.empty() ? "" : ", ").append(fields[f].name);
  }
  return names;
}

// "kind 3"; with `first`, only the field the kind's number comes from.
std::string KindOf(PoolId id, const Task& task, bool first = false) {
  // With several kind fields the result reads, for example, "pattern 5, graphic 2". The values
  // printed are the raw ones, not the numbers from KindNumber.
  std::string kind;
  for (const Field& f : FieldsOf(id)) {
    if (!f.kind) continue;
    kind.append(kind.empty() ? "" : ", ").append(f.name).append(" ").append(Text(f.read(task)));
    if (first) break;
  }
  return kind;
}

// The first played-back object `which` picks: its place in the list (from
// 0), slot and kind; empty when there is none.
template <class Which>
std::string Describe(PoolId id, const TaskPool* pool, Which which) {
  // The index counts every object walked, so it gives the picked object's place in the played-back
  // list.
  int index = 0;
  for (const Task* t = pool ? pool->First() : nullptr; t; t = pool->Next(t), ++index)
    if (which(*t))
      return "object " + I(index) + " of the list (slot " + I(SlotOf(*pool, *t)) + "; " + KindOf(id, *t) + ")";
  return {};
}

}  // namespace

// The same text the check lines hold for a pool, so a recorded value and a played one can be
// compared as strings.
std::string PoolValue(PoolId id, const TaskPool* pool) { return ValueOf(SketchOf(id, pool)); }

std::string NamePoolDifference(PoolId id, const std::string& recorded, const TaskPool* played) {
  // kPoolNames is indexed by id, so its order must follow the PoolId numbering.
  const std::string out = std::string("pool ") + kPoolNames[static_cast<std::size_t>(id)] + ": ";
  const std::optional<Sketch> was = ParseValue(id, recorded);
  // The recorded field is missing ("(none)") or has a shape this build does not write.
  if (!was) return out + "the recorded value \"" + recorded + "\" is not one this build writes";
  const Sketch now = SketchOf(id, played);
  const std::string counts = was->count == now.count ? std::string()
                             : "recorded " + I(was->count) + " objects, played back " + I(now.count) + "; ";
  const std::string fields = FieldNames(id, *was, now);
  const std::optional<std::uint64_t> x = SharedNumber(*was, now, 1);
  // x runs from 1 to the capacity for a real slot. A larger quotient means the differences do not
  // come from one slot after all.
  if (x && *x <= static_cast<std::uint64_t>(PoolSpecOf(id).capacity)) {
    const int slot = static_cast<int>(*x) - 1;
    const std::string object = Describe(id, played, [&](const Task& t) { return SlotOf(*played, t) == slot; });
    // The slot the sums point to holds nothing in the playback, so the recording had an object
    // there that the playback lacks.
    if (object.empty())
      return out + counts + "the object the recording had in slot " + I(slot) + " is not in the playback";
    // The located slot holds an object, and the playback has exactly one more, so that object is
    // taken as the extra one.
    if (now.count == was->count + 1) return out + counts + object + " is one more in the playback";
    return out + counts + object + " differs" + (fields.empty() ? std::string() : " in " + fields);
  }
  // Same sums and the same field bytes: either nothing differs or only the list order does. In
  // that case the order-dependent hash tells which.
  if (was->sums == now.sums && fields.empty())
    return out + counts + (was->hash == now.hash ? "no object differs" : "the same objects in another list order");
  std::string several = "several objects differ";
  // Differences spread over several slots but all of one kind still share that kind's number,
  // found here from the fourth and fifth sums.
  if (const std::optional<std::uint64_t> kind = SharedNumber(*was, now, 3)) {
    // Named only when the playback still has one of that kind to name it by.
    int alike = 0;
    const Task* first = nullptr;
    int firstIndex = 0;
    int index = 0;
    for (const Task* t = played ? played->First() : nullptr; t; t = played->Next(t), ++index) {
      if (KindNumber(id, *t) != *kind) continue;
      // Counts every played object of that kind but keeps only the first one found.
      if (alike++ > 0) continue;
      first = t;
      firstIndex = index;
    }
    if (first) {
      several += ", all of " + KindOf(id, *first, true) + " (" + I(alike) + " such in the playback, the first object " +
                 I(firstIndex) + " of the list in slot " + I(SlotOf(*played, *first)) + ")";
    }
  }
  return out + counts + several + (fields.empty() ? std::string() : ", in " + fields);
}

PlayDigest::PlayDigest(bool calls, const std::vector<std::string>* recorded) : calls_(calls), recorded_(recorded) {
  // From here until destruction, every kit call the recorder reports is hashed into the current
  // frame's calls.
  if (calls_) KitSetCallRecorder([this](const KitCall& call) { OnCall(call); });
}

// Removes the recorder, so no call arrives after the digest is gone.
PlayDigest::~PlayDigest() {
  if (calls_) KitSetCallRecorder(nullptr);
}

void PlayDigest::OnCall(const KitCall& call) {
  // Each call adds its name, handle slot, integers, reals and text, in that order, to a hash that
  // AfterFrame clears after every frame.
  ++frameCallCount_;
  frameCalls_.Text(call.name);
  frameCalls_.Int(Slot(call.handle));
  for (int i = 0; i < call.intCount; ++i) frameCalls_.Int(call.ints[static_cast<std::size_t>(i)]);
  for (int i = 0; i < call.realCount; ++i) frameCalls_.Double(call.reals[static_cast<std::size_t>(i)]);
  frameCalls_.Text(call.text);
}

// With objects false, each pool gives only its live count. That is the cheap form hashed every
// frame. The full sketches are built only for check lines.
PlayDigest::Fields PlayDigest::Read(const Scene_Stage& scene, bool objects) const {
  const GameStatus& g = g_gameStatus;
  Fields f;
  // frame_ counts from 1, since AfterFrame increments it before reading.
  f.emplace_back("f", I(frame_));
  f.emplace_back("script", I(scene.scriptFrame));
  f.emplace_back("state", I(static_cast<std::int32_t>(scene.state)));
  f.emplace_back("score", I(g.scoreHigh) + ":" + I(g.scoreLow));
  f.emplace_back("stagescore", I(g.stageScoreHigh) + ":" + I(g.stageScoreLow));
  if (const MyShip* s = scene.ship) {
    f.emplace_back("ship", F(s->x) + "," + F(s->y));
    f.emplace_back("shipstate", I(static_cast<std::int32_t>(s->state)) + "/" + I(s->stateTimer));
  } else {
    f.emplace_back("ship", "-");
    f.emplace_back("shipstate", "-");
  }
  f.emplace_back("power", I(g.power));
  f.emplace_back("lives", I(g.lives));
  f.emplace_back("bombs", I(g.bombs));
  f.emplace_back("ex", I(scene.exGauge));
  f.emplace_back("input", I(scene.buttons) + "/" + I(scene.analogX) + "/" + I(scene.analogY));
  f.emplace_back("counters", I(g.gameGrazes) + "/" + I(g.gamePointItems) + "/" + I(g.extendsGiven) + "/" +
                                 I(g.gameKills) + "/" + I(g.stageItemsCreated) + "/" + I(g.stageBombsUsed) +
                                 "/" + I(g.stageMisses) + "/" + I(g.dropCounter) + "/" + I(g.stageCancels));
  f.emplace_back("cards", I(g.stageCardsCaptured) + "/" + I(g.stageCardsTimedOut) + "/" + I(g.stageCardsEnded));
  if (const Boss* b = scene.boss) {
    // kind, phase, life, phase timer, at
    f.emplace_back("boss", I(b->kind) + "," + I(b->phase) + "," + I(b->hp) + "/" + I(b->maxHp) + "," +
                               I(b->phaseTimer) + "/" + I(b->timeLimit) + "," + F(b->x) + "," + F(b->y));
  } else {
    f.emplace_back("boss", "-");
  }
  f.emplace_back("stage", I(scene.bossPresent) + "/" + I(scene.spellCardActive) + "/" + I(scene.talk.active) +
                              "/" + I(scene.tally != nullptr) + "/" + I(scene.endFrame));
  f.emplace_back("rng", I(static_cast<std::int64_t>(KitRandomDraws())));
  if (calls_) f.emplace_back("calls", I(frameCallCount_) + "/" + frameCalls_.Hex());
  for (const PoolSpec& spec : kPoolTable) {
    // Pool is reached through a non-const scene; the pools are only read here.
    const TaskPool* pool = const_cast<Scene_Stage&>(scene).Pool(spec.id);
    std::string value = !pool ? "-" : objects ? PoolValue(spec.id, pool) : I(pool->LiveCount());
    f.emplace_back(kPoolNames[static_cast<std::size_t>(spec.id)], value);
  }
  return f;
}

namespace {

std::string Join(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string line;
  for (const auto& [name, value] : fields) {
    if (!line.empty()) line += ' ';
    line += name + '=' + value;
  }
  return line;
}

}  // namespace

// The frames field is the hash of every per-frame line since the last check. A difference in an
// unchecked frame therefore still shows, even when the check frame itself agrees.
void PlayDigest::Check(const Scene_Stage& scene) {
  Fields fields = Read(scene, true);
  fields.emplace_back("frames", window_.Hex());
  std::string line = Join(fields);
  // Naming happens only at the first line that differs from the recording, and only while recorded
  // lines remain. After named_ is set, later differences are not named.
  if (recorded_ && !named_ && lines_.size() < recorded_->size() && (*recorded_)[lines_.size()] != line) {
    // Only now are the objects at hand that the recorded line's sums locate.
    std::string named;
    const Fields was = SplitLine((*recorded_)[lines_.size()]);
    for (const PoolSpec& spec : kPoolTable) {
      const std::string name = kPoolNames[static_cast<std::size_t>(spec.id)];
      std::string recorded = "(none)";
      for (const auto& [n, v] : was)
        if (n == name) recorded = v;
      std::string played;
      for (const auto& [n, v] : fields)
        if (n == name) played = v;
      if (recorded == played) continue;
      named.append(named.empty() ? "" : "\n")
          .append(NamePoolDifference(spec.id, recorded, const_cast<Scene_Stage&>(scene).Pool(spec.id)));
    }
    named_ = named;
  }
  lines_.push_back(std::move(line));
  // The window restarts empty, so each check line covers only the frames since the previous one.
  window_ = Hash{};
  lastChecked_ = frame_;
}

// The order matters: the frame's line, with its calls, goes into the window, and a check may read
// the calls, before the calls hash is cleared for the next frame.
void PlayDigest::AfterFrame(const Scene_Stage& scene) {
  ++frame_;
  window_.Text(Join(Read(scene, false)));
  if (frame_ % kCheckEvery == 0) Check(scene);
  frameCalls_ = Hash{};
  frameCallCount_ = 0;
}

void PlayDigest::End(const Scene_Stage& scene, int next) {
  // Playback can stop between check frames. A last check then covers the frames that would
  // otherwise be left out.
  if (lastChecked_ != frame_) {
    // The last frame's calls were taken with it.
    Check(scene);
  }
  // The end line has no "f" field, so FrameOf reports "?" for it.
  lines_.push_back("end frames=" + I(frame_) + " score=" + I(g_gameStatus.scoreHigh) + ":" +
                   I(g_gameStatus.scoreLow) + " next=" + I(next));
}

// The inverse of Join: it splits at each space and then at the first '='. A field with no '=' gets
// an empty value, such as "end" on the end line. Because the loop runs while at ≤ size, an empty
// line gives one empty field and a trailing space gives a final empty one.
std::vector<std::pair<std::string, std::string>> SplitLine(const std::string& line) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t at = 0;
  while (at <= line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    const std::string field = line.substr(at, end - at);
    const std::size_t eq = field.find('=');
    if (eq == std::string::npos) {
      fields.emplace_back(field, "");
    } else {
      fields.emplace_back(field.substr(0, eq), field.substr(eq + 1));
    }
    at = end + 1;
  }
  return fields;
}

}  // namespace golden
