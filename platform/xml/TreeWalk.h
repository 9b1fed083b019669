// The iterative walk over a pugixml subtree that the DOM saver and the DOM
// event source share. Internal to the XML layer.
#pragma once

#include <pugixml.hpp>

namespace orbica::xml::detail {

// Visits current and what follows it in document order, never climbing past
// top, without recursion (deep documents cannot exhaust the stack):
// enter(node) for each node, leave(element) once the children of an element
// are done. Stops and returns false as soon as a callback returns false.
template <typename Enter, typename Leave>
bool WalkSubtree(const pugi::xml_node& top, pugi::xml_node current, Enter&& enter, Leave&& leave)
{
    while (current) {
        const bool isElement = current.type() == pugi::node_element;
        if (!enter(current))
            return false;
        if (isElement && current.first_child()) {
            current = current.first_child();
            continue;
        }
        if (isElement && !leave(current))
            return false;
        // Climb until a next sibling exists or the top has been closed.
        for (;;) {
            if (current == top) {
                current = pugi::xml_node();
                break;
            }
            if (pugi::xml_node next = current.next_sibling()) {
                current = next;
                break;
            }
            current = current.parent();
            if (current.type() == pugi::node_element && !leave(current))
                return false;
            if (current == top || !current) {
                current = pugi::xml_node();
                break;
            }
        }
    }
    return true;
}

} // namespace orbica::xml::detail
