-- Items that work together, whichever of the two the player drops on the other.
function Check_T1_Codebook_On_T1_Telegram()
  return 1
end

-- The code book breaks the telegram's code: the "Decoder" game turns it into a message.
function Play_T1_Codebook_On_T1_Telegram()
  Says("Quillane", "#token0_1 With the code book I can break the telegram's code.")
  StartMinigame("Decoder")
  if GetValue("Minigames/Decoder/Win") == 1 then
    LooseToken("T1_Telegram")
    AcquireToken("T1_Message", true, "inventory")
    DiarySolveQuest("QuestTelegram", true)
    maininclude_EarnCunning(10)
  else
    Says("Quillane", "#token0_3")  -- The code still holds. I will try again.
  end
end

-- A token used where it has no use is answered, so that the player can tell the miss from a drop
-- lost on nothing: Odo and Mina say so themselves, Pell only shakes his head, and a thing, another
-- token or Quillane herself gets her word. She stays where she is: it is only an answer. The
-- telegram is no use to Odo only while it is in code, and he says so: he wants it read.
function OnTokenRefused(target, token, kind)
  if target == "Odo" and token == "T1_Telegram" then
    Says("Odo", "#token0_8 That telegram is still in code, courier. I cannot read it yet.")
  elseif target == "Odo" then
    Says("Odo", "#token0_6 I have no use for that, courier.")
  elseif target == "Mina" then
    Says("Mina", "#token0_7 What would I do with that?")
  elseif target == "Pell" then
    Says("Quillane", "#token0_5 Pell only shakes his head.")
  elseif kind == "token" then
    Says("Quillane", "#token0_2")  -- That does not fit.
  else
    Says("Quillane", "#token0_4 That is no use here.")
  end
end
