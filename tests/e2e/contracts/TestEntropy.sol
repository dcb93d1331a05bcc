// SPDX-License-Identifier: UNLICENSED
pragma solidity 0.8.28;

// The randomness provider: charges `fee` per opening; tests set the fee.
contract TestEntropy {
    uint256 public fee;

    function setFee(uint256 newFee) external {
        fee = newFee;
    }

    receive() external payable {}
}
