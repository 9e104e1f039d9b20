/*
 * Tests work that crosses between the global queues and the main queue. Global blocks run on pool
 * threads, while main-queue blocks and delays are driven by the ManualRunLoop that each test
 * creates first.
 */
#include "dispatch/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dispatch/WorkerPool.h"
#include "support/ManualRunLoop.h"

using dispatch::DispatchQueue;
using dispatch::QualityOfService;

TEST(DispatchQueueConcurrency, GlobalWorkHandsResultsBackToTheMainQueue) {
    orvex::test::ManualRunLoop run;
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> background{0};
    // A plain int will do, because just the main thread touches it; background is atomic because
    // pool threads raise it.
    int onMain = 0;
    for (int i = 0; i < 50; ++i) {
        dispatch_async(DispatchQueue::global(QualityOfService::UserInitiated), [&] {
            EXPECT_NE(std::this_thread::get_id(), mainThread);
            ++background;
            dispatch_async(DispatchQueue::main(), [&] {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                ++onMain;
            });
        });
    }
    EXPECT_TRUE(run.waitFor([&] { return onMain == 50; }));
    // Each main-queue block is queued after its own increment, so 50 of them mean 50 increments.
    EXPECT_EQ(background.load(), 50);
}

TEST(DispatchQueueConcurrency, DelayedGlobalWorkFollowsTheRunLoopClock) {
    orvex::test::ManualRunLoop run;
    std::atomic<bool> ran{false};
    dispatch_after(1.0, DispatchQueue::global(QualityOfService::Default), [&] { ran = true; });
    run.advance(0.9);
    // Lets a block that was handed over too early finish, so that the check below would catch it.
    dispatch::WorkerPool::shared().waitIdle();
    EXPECT_FALSE(ran.load());
    run.advance(0.1);
    dispatch::WorkerPool::shared().waitIdle();
    EXPECT_TRUE(ran.load());
}
