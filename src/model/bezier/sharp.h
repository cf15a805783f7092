#pragma once
// The sharp-node rule: a control point next to a Sharp node lies on its
// segment's chord, at the distance from the node it had (at least 0.001 mm),
// so a corner leaves straight towards the neighbouring node.

namespace objects {
struct ObjectList;
struct Subpath;
}  // namespace objects

namespace bezier {

// Turns the control points next to Sharp nodes of one subpath onto their
// chords. Nodes never move; a zero-length chord points along +x.
void enforce_sharp(objects::Subpath& path);

// Applies the rule to the primary object when the list's change flag is set
// (the flag is left set).
void enforce_sharp_positions(objects::ObjectList& list);

}  // namespace bezier
