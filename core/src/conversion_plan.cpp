#include "conversion_plan.h"

#include <algorithm>

namespace zelvano::core::detail {

Plan::Plan(const Profile& profile, Direction direction, const ConversionSwitches& sw) : switches(sw) {
    passThrough = profile.translation.empty();
    if (passThrough)
        return;
    const PaneSide source = SourceSide(direction);
    const PaneSide target = TargetSide(direction);
    beginIn = profile.markers.Begin(source);
    endIn = profile.markers.End(source);
    beginOut = profile.markers.Begin(target);
    endOut = profile.markers.End(target);

    const std::uint32_t bit = DirectionBit(direction);
    if (switches.useTransliteration) {
        replacementAt.reserve(profile.translation.size());
        for (const auto& row : profile.translation) {
            if ((row.directions & bit) == 0 || KeyOf(row, direction).empty())
                continue;
            const auto& replacement = ReplacementOf(row, direction);
            const auto value = static_cast<std::int32_t>(replacementAt.size());
            replacementAt.emplace_back(static_cast<std::uint32_t>(replacements.size()),
                                       static_cast<std::uint32_t>(replacement.size()));
            replacements += replacement;
            table.Insert(KeyOf(row, direction), value);
        }
        for (const auto& row : profile.contextRows) {
            if ((row.pair.directions & bit) == 0 || KeyOf(row.pair, direction).empty())
                continue;
            const auto& replacement = ReplacementOf(row.pair, direction);
            contextRules.push_back({KeyOf(row.pair, direction), static_cast<std::uint32_t>(replacementAt.size()),
                                    row.after, row.characters});
            replacementAt.emplace_back(static_cast<std::uint32_t>(replacements.size()),
                                       static_cast<std::uint32_t>(replacement.size()));
            replacements += replacement;
        }
        std::stable_sort(contextRules.begin(), contextRules.end(),
                         [](const ContextRule& a, const ContextRule& b) { return a.key.size() > b.key.size(); });
    }
    replacements.append(kPackedCopy, u'\0');
    if (switches.useIgnoreText) {
        std::int32_t index = 0;
        for (const auto& entry : profile.ignoreText) {
            if ((entry.directions & bit) != 0)
                ignoreTexts.Insert(entry.text, index);
            ++index;
        }
    }
    const std::size_t contextDepth = contextRules.empty() ? 0 : contextRules.front().key.size();
    lookahead = std::max({std::size_t{1}, table.Depth(), contextDepth, ignoreTexts.Depth(), endIn.size(),
                          switches.useIgnore ? beginIn.size() : std::size_t{0}});
    BuildDispatch();
}

void Plan::BuildDispatch() {
    for (const auto& [offset, length] : replacementAt)
        maxFastOutput = std::max<std::size_t>(maxFastOutput, length);
    const auto stepOf = [this](std::int32_t value) {
        if (value == KeyIndex::kNoValue)
            return Dispatch::kGeneral;
        const auto [offset, length] = replacementAt[static_cast<std::size_t>(value)];
        return Dispatch::Replacement(replacements.data() + offset, length);
    };
    const auto roots = table.Roots();
    dispatch.ReservePairBlocks(static_cast<std::size_t>(
        std::count_if(roots.begin(), roots.end(), [](const KeyIndex::Root& root) { return root.hasLongerKeys; })));
    for (const auto& root : roots) {
        // Without a one-character key the character is copied unless a longer key matches.
        if (root.value != KeyIndex::kNoValue)
            dispatch.SetStep(root.ch, stepOf(root.value));
        if (!root.hasLongerKeys)
            continue;
        std::uint64_t filter = 0;
        table.ForEachChild(
            root.node, [&](const KeyIndex::Root& next) { filter |= std::uint64_t{1} << Dispatch::SlotOf(next.ch); });
        dispatch.AddPairBlock(root.ch, filter);
        table.ForEachChild(root.node, [&](const KeyIndex::Root& next) {
            std::uint32_t third = 0;
            table.ForEachChild(next.node,
                               [&](const KeyIndex::Root& after) { third |= std::uint32_t{1} << (after.ch & 31u); });
            dispatch.SetPair(root.ch, next.ch, stepOf(next.value), third);
        });
    }
    for (const auto& root : ignoreTexts.Roots())
        dispatch.SetGeneral(root.ch);
    // Whether a context row applies depends on the character before: only the
    // general path looks there.
    for (const auto& rule : contextRules)
        dispatch.SetGeneral(rule.key[0]);
    if (switches.useIgnore) {
        if (beginIn.empty()) {
            generalOnly = true;
        } else {
            dispatch.SetGeneral(beginIn[0]);
        }
    }
}

} // namespace zelvano::core::detail
