// Test helper: replaces the toolkit's random generator by a scripted
// sequence for the lifetime of the object, and counts the draws.
#pragma once

#include "mathtools.h"

#include <cstdlib>
#include <vector>

class ScriptedGenerator {
public:
    // Values are returned in order; when the script is exhausted the last
    // value repeats (or `fallback` when the script is empty).
    explicit ScriptedGenerator(std::vector<int> values, int fallback = RAND_MAX / 2) : saved_(toolkitRand)
    {
        values_() = std::move(values);
        fallback_() = fallback;
        next_() = 0;
        toolkitRand = &ScriptedGenerator::draw;
    }
    ~ScriptedGenerator() { toolkitRand = saved_; }
    ScriptedGenerator(const ScriptedGenerator &) = delete;
    ScriptedGenerator &operator=(const ScriptedGenerator &) = delete;

    static std::size_t draws() { return next_(); }

private:
    static int draw()
    {
        std::size_t i = next_()++;
        const std::vector<int> &v = values_();
        if (v.empty()) return fallback_();
        return i < v.size() ? v[i] : v.back();
    }
    static std::vector<int> &values_()
    {
        static std::vector<int> v;
        return v;
    }
    static int &fallback_()
    {
        static int f = 0;
        return f;
    }
    static std::size_t &next_()
    {
        static std::size_t n = 0;
        return n;
    }

    randomGenerator saved_;
};

// Counts the draws of the real generator (rand) while alive.
class CountingGenerator {
public:
    CountingGenerator() : saved_(toolkitRand)
    {
        count_() = 0;
        toolkitRand = &CountingGenerator::draw;
    }
    ~CountingGenerator() { toolkitRand = saved_; }
    CountingGenerator(const CountingGenerator &) = delete;
    CountingGenerator &operator=(const CountingGenerator &) = delete;
    static long draws() { return count_(); }

private:
    static int draw()
    {
        ++count_();
        return std::rand();
    }
    static long &count_()
    {
        static long c = 0;
        return c;
    }
    randomGenerator saved_;
};
