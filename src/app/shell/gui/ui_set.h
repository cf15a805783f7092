#pragma once
// The three GUI system sets of the update schedule, chained in this order:
// menu bar and dialogs, side panels and toolbar, bottom panels.

enum class UiSet { Menu, SidePanels, Bottom };
