#pragma once

#include "document/Project.h"

#include <initializer_list>
#include <vector>

// Layouts whose objects carry their number in the centre's X, so that a test
// can read the z-order back as a list of numbers.
void AddNumberedObjects(CProject& project, int count);
std::vector<int> Numbers(const CProject& project);

std::vector<int> SelectionOf(const CProject& project);
void Select(CProject& project, std::initializer_list<int> indices);
